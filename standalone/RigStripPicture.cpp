/*
 * Sets up the window that the pictures are taken of. The constructor starts a controller with the
 * gate on and the fallback cabinet, waits for that load so the first drawing already shows it, and
 * adds the rig strip. open() then draws off-screen at a given scale, and write() saves the frame
 * as a PNG.
 */
#include "standalone/RigStripPicture.h"

#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"
#include "standalone/RigStrip.h"

namespace tarvex {

RigStripPicture::RigStripPicture() : application(createApplication()), controller(chain)
{
    RigSettings settings;
    settings.gateOn = true;
    settings.cabinet = CabinetChoice::fallback();
    controller.start(settings);
    controller.waitForLoads();
    getEditor().addStrip(new RigStrip(controller), RigStrip::height);
}

RigStripPicture::~RigStripPicture()
{
    getEditor().close();
}

DefaultGUIWrapper& RigStripPicture::getEditor() const
{
    return *application->getEditor();
}

bool RigStripPicture::open(double scale)
{
    getEditor().setScale(scale);
    if (!getEditor().openOffscreen())
        return false;
    getEditor().getFrame()->renderAll();
    return true;
}

bool RigStripPicture::write(const char* pngPath) const
{
    return getEditor().getFrame() != nullptr && getEditor().getFrame()->writePNG(pngPath);
}

} // namespace tarvex
