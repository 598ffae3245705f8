/*
 * Turns calls made through a UiPort into records on the FakeUi behind the port's Context. Calls
 * that change the window or the tray tip go through Add into the one list Effects, so their order
 * across kinds is kept, while notices and holds go to lists of their own. The port holds the
 * object's address, so the FakeUi must stay in place while the port is in use. The reading methods
 * filter or print Effects and leave it unchanged.
 */
#include "tests/fakes/fake_ui.h"

namespace {

FakeUi* Ui(void* context) { return (FakeUi*)context; }

void Add(void* context, UiEffectKind kind, int32_t value, const char* text) {
    Ui(context)->Effects.push_back(UiEffect{kind, value, text ? text : ""});
}

void PortRefreshRow(void* c, int32_t index) { Add(c, UiRefreshRow, index, nullptr); }
void PortDeselectRow(void* c, int32_t index) { Add(c, UiDeselectRow, index, nullptr); }
void PortEnableAbortButton(void* c, BOOL enable) { Add(c, UiEnableAbortButton, enable ? 1 : 0, nullptr); }
BOOL PortIsChangeEnabled(void* c) { return Ui(c)->ChangeEnabled; }
void PortEnableEditorFields(void* c, BOOL enable) { Add(c, UiEnableEditorFields, enable ? 1 : 0, nullptr); }
void PortSetTitle(void* c, const char* text) { Add(c, UiSetTitle, 0, text); }
BOOL PortIsMainWindowVisible(void* c) { return Ui(c)->MainWindowVisible; }
void PortSetTrayTip(void* c, const char* text) { Add(c, UiSetTrayTip, 0, text); }
// Reads the hold during the call, so the list keeps what was published at that moment and not a
// later state.
void PortHoldChanged(void* c) {
    RecordingHold hold;
    ReadRecordingHold(&hold);
    Ui(c)->HoldChanges.push_back(hold);
}
// UiSetTrayTip is only a filler here; the notice's kind is in Value. Unlike Add, this needs a text
// that is not null.
void PortNotify(void* c, int32_t kind, const char* text) { Ui(c)->Notices.push_back(UiEffect{UiSetTrayTip, kind, text}); }

// Indexed by UiEffectKind: the order must follow the enum, and a new kind needs its name here.
const char* const KindNames[] = {"refresh", "deselect", "abort", "editor", "title", "tip"};

}  // namespace

UiPort FakeUi::Port() {
    UiPort port;
    port.Context = this;
    port.RefreshRow = PortRefreshRow;
    port.DeselectRow = PortDeselectRow;
    port.EnableAbortButton = PortEnableAbortButton;
    port.IsChangeEnabled = PortIsChangeEnabled;
    port.EnableEditorFields = PortEnableEditorFields;
    port.SetTitle = PortSetTitle;
    port.IsMainWindowVisible = PortIsMainWindowVisible;
    port.SetTrayTip = PortSetTrayTip;
    port.Notify = PortNotify;
    port.HoldChanged = PortHoldChanged;
    return port;
}

std::vector<std::string> FakeUi::Texts(UiEffectKind kind) const {
    std::vector<std::string> texts;
    for (const UiEffect& effect : Effects)
        if (effect.Kind == kind) texts.push_back(effect.Text);
    return texts;
}

std::vector<int32_t> FakeUi::Values(UiEffectKind kind) const {
    std::vector<int32_t> values;
    for (const UiEffect& effect : Effects)
        if (effect.Kind == kind) values.push_back(effect.Value);
    return values;
}

// Searches from the newest effect back. Empty when no title was set, which looks the same as a
// title set to empty text.
std::string FakeUi::LastTitle() const {
    for (auto effect = Effects.rbegin(); effect != Effects.rend(); ++effect)
        if (effect->Kind == UiSetTitle) return effect->Text;
    return std::string();
}

std::string FakeUi::Describe() const {
    std::string lines;
    for (const UiEffect& effect : Effects) {
        lines += KindNames[effect.Kind];
        lines += ' ';
        lines += effect.Kind == UiSetTitle || effect.Kind == UiSetTrayTip ? effect.Text : std::to_string(effect.Value);
        lines += '\n';
    }
    return lines;
}
