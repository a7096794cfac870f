#pragma once

#include "gui/AudioProcessorEditor.h"

namespace tarvex {

// The Tarvex front panel: six filmstrip knobs and two switches over the
// panel picture (which carries every caption), each bound to a core
// parameter through the panel binder. It lives in the generic wrapper's
// content area as its slave 0. User-interface thread only.
class TarvexEditor : public AudioProcessorEditor
{
public:
    static constexpr double panelWidth = 358.0;
    static constexpr double panelHeight = 451.0;

    TarvexEditor(GUIEditorMaster* master, ParameterBinder* binder, int32_t id);
    ~TarvexEditor() override;

    void createContent() override;
    void addPicturesToPreload(std::vector<std::string>& names) const override;
};

} // namespace tarvex
