/*
 * Tabulates the window class and per-layout ids of the controls the recorder drives, and picks an
 * id by layout.
 */
#include "recorder/capture_app_controls.h"

namespace {
const char TextBoxClass[] = "ThunderRT6TextBox";
const char ButtonClass[] = "ThunderRT6CommandButton";
const char CheckBoxClass[] = "ThunderRT6CheckBox";
}  // namespace

const CaptureAppControl FileNameBox = {TextBoxClass, {22, 23}};
const CaptureAppControl RecordButton = {ButtonClass, {23, 24}};
const CaptureAppControl StopButton = {ButtonClass, {24, 25}};
const CaptureAppControl CamLinkCheckBox = {CheckBoxClass, {12, 13}};
const CaptureAppControl StatusBoxes[StatusBoxCount] = {
    {TextBoxClass, {15, 16}},
    {TextBoxClass, {16, 17}},
    {TextBoxClass, {17, 18}},
    {TextBoxClass, {18, 19}},
};

int ControlId(const CaptureAppControl* control, int32_t layout) {
    // The layouts overlap: 24 is StopButton under layout 0 but RecordButton under 1, so a wrong
    // layout can address the wrong button.
    return control->Ids[layout == 0 ? 0 : 1];
}
