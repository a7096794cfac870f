/*
 * Builds the product's editor off-screen and reports where its controls and dialogs lie in frame
 * coordinates, so end-to-end tests can aim clicks and drags at them. The constructor opens the
 * editor and then opens the rename, path and alert dialogs with synthetic clicks to measure them;
 * click sends those events through the frame and idles the editor after each one. Static helpers
 * each build a fresh application: render draws a bank chunk into an alpha-free Image, readBank
 * lists a chunk's bank, and writeBank saves a bank file built from a list of names.
 */
#include "Layout.h"

#include "core/File.h"
#include "core/HeapBlock.h"
#include "framework/AudioApplication.h"
#include "presets/Program.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/OptionMenu.h"
#include "gui/SettingsClipboard.h"
#include "gui/TextButton.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CNewFileSelector.h"
#include "gui/kit/CTextEdit.h"
#include "product/TarvexApplication.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace tarvex::e2e {

namespace {

// The first view under `root` (depth first) that `match` accepts.
View* findView(View* root, const std::function<bool(View*)>& match)
{
    // Pre-order and depth-first: the root is tested before its children, and children in index
    // order; null when nothing matches.
    if (root == nullptr)
        return nullptr;
    if (match(root))
        return root;
    if (auto* container = dynamic_cast<CViewContainer*>(root))
        for (int i = 0; i < container->getNbViews(); ++i)
            if (View* found = findView(container->getView(i), match))
                return found;
    return nullptr;
}

CRect inFrame(const View* view)
{
    // Throws instead of returning an empty rectangle, so a missing view stops the test with a
    // message.
    if (view == nullptr)
        throw std::runtime_error("view not found");
    return view->localToFrame(view->getViewSize());
}

View* buttonTitled(View* root, const char* title)
{
    return findView(root, [&](View* v) {
        auto* b = dynamic_cast<CTextButton*>(v);
        // Only an exact title match counts.
        return b != nullptr && b->getTitle() == title;
    });
}

View* textField(View* root)
{
    // The first CTextEdit in depth-first order.
    return findView(root, [](View* v) { return dynamic_cast<CTextEdit*>(v) != nullptr; });
}

} // namespace

// app is declared before editor, so it is built first and editor can take its pointer from it.
Layout::Layout()
    : app(createApplication()), editor(app->getEditor())
{
    // If this throws, the destructor does not run, but app is still destroyed as a built member.
    if (!editor->openOffscreen())
        throw std::runtime_error("the editor does not open off-screen");
    frame = editor->getFrame();
    // findDialogs needs frame to be set.
    findDialogs();
}

Layout::~Layout()
{
    editor->close();
}

void Layout::click(const CRect& r)
{
    const CPoint centre = r.getCenter();
    // The timestamp grows by 1000 on each click, starting from 10000, so the first click carries
    // 11000 and no two clicks share a time.
    frame->platformMouseDown(centre, CButtonState::kLButton, time += 1000);
    frame->platformMouseUp(centre, 0);
    editor->idle();
}

// Each dialog is closed with setModalView(nullptr) rather than through its buttons, so nothing it
// would do is carried out.
void Layout::findDialogs()
{
    // Rename: the pointer over the preset menu shows the "E" button.
    frame->platformMouseMoved(presetMenu().getCenter(), 0);
    editor->idle();
    click(command(DefaultGUIWrapper::renameTag));
    View* dialog = frame->getModalView();
    renameFieldRect = inFrame(textField(dialog));
    renameOkRect = inFrame(buttonTitled(dialog, "OK"));
    frame->setModalView(nullptr);
    editor->idle();

    // Load without a chooser program: the path field; a path that is not a
    // bank then brings the alert.
    const std::vector<std::string> programs = CNewFileSelector::getChooserPrograms();
    CNewFileSelector::setChooserPrograms({});
    click(command(DefaultGUIWrapper::loadTag));
    dialog = frame->getModalView();
    pathFieldRect = inFrame(textField(dialog));
    pathOkRect = inFrame(buttonTitled(dialog, "OK"));
    auto* field = static_cast<CTextEdit*>(textField(dialog));
    field->setText("/nonexistent/not-a-bank.json");
    click(pathOkRect);
    // Up to three idle ticks, until the path dialog is replaced by the alert.
    for (int i = 0; i < 3 && frame->getModalView() == dialog; ++i)
        editor->idle();
    alertOkRect = inFrame(buttonTitled(frame->getModalView(), "OK"));
    frame->setModalView(nullptr);
    editor->idle();
    CNewFileSelector::setChooserPrograms(programs);
}

CRect Layout::wrapperControl(int tag) const
{
    return inFrame(editor->getControl(tag));
}

CRect Layout::command(int tag) const
{
    return inFrame(editor->getCommandButton(tag));
}

CRect Layout::presetMenu() const
{
    return inFrame(editor->getPresetMenu());
}

CRect Layout::bankNameField() const
{
    return inFrame(editor->getBankNameField());
}

CRect Layout::panelControl(int tag) const
{
    return inFrame(editor->getSlave(0)->getControl(tag));
}

// The part of the view that takes the mouse, which can be smaller than the view itself; drags aim
// at its centre.
CRect Layout::panelMouseArea(int tag) const
{
    const View* control = editor->getSlave(0)->getControl(tag);
    return control->localToFrame(control->getMouseableArea());
}

CRect Layout::menuList(const CRect& menuRect, int entries)
{
    // The same number of entries as the real menu has, then opened by a click.
    View* menuView = findView(frame, [&](View* v) {
        // The menu is found by its rectangle, which must equal menuRect exactly.
        return dynamic_cast<COptionMenu*>(v) != nullptr && inFrame(v) == menuRect;
    });
    auto* menu = dynamic_cast<COptionMenu*>(menuView);
    if (menu == nullptr)
        throw std::runtime_error("no menu there");
    if (menu == editor->getPresetMenu())
    {
        AudioApplicationCore& core = *app->getCore();
        // Adds programs until the core has `entries`: with 1 program and 4 entries it adds Program
        // 1 to Program 3.
        for (int i = core.getNumPrograms(); i < entries; ++i)
        {
            // Programs are told apart by name.
            Program program = core.copyCurrentProgram();
            program.setName(String(("Program " + std::to_string(i)).c_str()));
            core.addProgram(program, false);
        }
        editor->updatePresetSection();
    }
    if (menu->getNbEntries() != entries)
        throw std::runtime_error("the menu has another number of entries");
    click(menuRect);
    // An empty rectangle when the click opened no popup.
    const CRect list = frame->getPopupView() != nullptr ? frame->getPopupView()->getViewSize() : CRect();
    frame->setPopupView(nullptr);
    editor->idle();
    return list;
}

double Layout::width() const
{
    return editor->getWidth();
}

double Layout::height() const
{
    return editor->getHeight();
}

// A new application each call, so nothing carries over from other renders except the settings
// clipboard, which is set or cleared here.
Image Layout::render(const std::string& bankChunk, bool clipboardFull, bool currentModified, double scale)
{
    std::unique_ptr<AudioApplication> app(createApplication());
    AudioApplicationCore& core = *app->getCore();
    HeapBlock<char> bytes(bankChunk.size());
    std::memcpy(bytes.getData(), bankChunk.data(), bankChunk.size());
    if (!core.setState(bytes, false).isOK())
        throw std::runtime_error("the chunk does not load");
    if (currentModified)
    {
        // An edit there and back marks the preset without changing a value.
        constexpr int gain = 1;
        const float value = core.getParameter(gain)->getNormalisedValue();
        // Moves to the opposite end and back, so a value of 0.3 goes to 1.0 and returns to 0.3.
        core.setParameterValue(gain, value > 0.5f ? 0.0f : 1.0f);
        core.setParameterValue(gain, value);
    }
    if (clipboardFull)
        SettingsClipboard::copyFrom(app->getCore()->getCurrentProgram());
    else
        SettingsClipboard::clear();
    DefaultGUIWrapper& editor = *app->getEditor();
    editor.setScale(scale);
    editor.openOffscreen();
    editor.getFrame()->renderAll();
    cairo_surface_t* buffer = editor.getFrame()->getBackBuffer();
    cairo_surface_flush(buffer);
    Image image;
    image.width = cairo_image_surface_get_width(buffer);
    image.height = cairo_image_surface_get_height(buffer);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    const unsigned char* data = cairo_image_surface_get_data(buffer);
    const int stride = cairo_image_surface_get_stride(buffer);
    // Each row copies width × 4 bytes from offset y × stride, since the surface's stride can be
    // longer than a row.
    for (int y = 0; y < image.height; ++y)
    {
        std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.width, data + y * stride,
                    static_cast<size_t>(image.width) * 4);
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] &= 0xffffff;
    }
    editor.close();
    return image;
}

BankState Layout::readBank(const std::string& bankChunk)
{
    BankState state;
    std::unique_ptr<AudioApplication> app(createApplication());
    AudioApplicationCore& core = *app->getCore();
    HeapBlock<char> bytes(bankChunk.size());
    std::memcpy(bytes.getData(), bankChunk.data(), bankChunk.size());
    // A chunk that does not load gives valid false, an empty name and list, and current -1.
    if (!core.setState(bytes, false).isOK())
        return state;
    const ProgramBank& bank = core.getProgramBank();
    state.valid = true;
    state.name = bank.getName().hasText() ? bank.getName().toRawUTF8() : "";
    for (int i = 0; i < bank.getNumPrograms(); ++i)
    {
        const String& name = bank.getProgram(i)->getName();
        state.programs.push_back(name.hasText() ? name.toRawUTF8() : "");
    }
    state.current = core.getCurrentProgramIndex();
    return state;
}

bool Layout::writeBank(const std::string& path, const std::string& name, const std::vector<std::string>& programs)
{
    std::unique_ptr<AudioApplication> app(createApplication());
    AudioApplicationCore& core = *app->getCore();
    constexpr int gain = 1;
    for (size_t i = 0; i < programs.size(); ++i)
    {
        // The first name goes to the program the new core already has; each later one is added as
        // a copy of the current program.
        if (i > 0)
        {
            Program next = core.copyCurrentProgram();
            next.setName(String(programs[i].c_str()));
            core.addProgram(next, true);
        }
        core.setProgramName(String(programs[i].c_str()));
        // Gain is i / count, so three programs get 0, 1/3 and 2/3.
        core.setParameterValue(gain, static_cast<float>(i) / static_cast<float>(programs.size()));
        core.storeProgram();
    }
    // Program 0 is current when the bank is saved.
    core.selectProgram(0, false);
    core.setBankName(String(name.c_str()));
    return core.saveBank(File(path.c_str())).isOK();
}

} // namespace tarvex::e2e
