// Dialogs without a screen: layout records, non-modal show, typing and
// pressing, and modal dialogs answered from queued scripts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/dialogs.h"
#include "hostapi/ids.h"
#include "session.h"
#include "support/host_fixture.h"
#include "support/testplug.h"
#include "ui/uistate.h"

namespace {

class DialogsTest : public mvtest::HostFixture {
 protected:
  void TearDown() override {
    popup_.reset();
    name_.reset();
    mvtest::HostFixture::TearDown();
  }
  host::Dialogs dialogs_{host_};
  std::unique_ptr<testplug::NameDialog> name_ = std::make_unique<testplug::NameDialog>();
  std::unique_ptr<testplug::HeightPopup> popup_ = std::make_unique<testplug::HeightPopup>();
};

TEST_F(DialogsTest, ModalScriptsAreConsumedInOrder) {
  dialogs_.queueModal({host::ModalAction::set(2109, std::string("Roof")), host::ModalAction::press(2110)});
  dialogs_.queueModal({host::ModalAction::press(2111)});
  EXPECT_TRUE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(name_->result, "Roof");
  EXPECT_FALSE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(name_->commands, (std::vector<int32_t>{2109, 2110, 2111}));
  EXPECT_EQ(name_->layouts, 2);  // each run opens a new window: its layout is built again
  EXPECT_EQ(dialogs_.pendingModalScripts(), 0u);
  EXPECT_FALSE(Dlg_IsShown(name_.get()));
}

TEST_F(DialogsTest, NoScriptOrAnExhaustedScriptCancels) {
  EXPECT_FALSE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  dialogs_.queueModal({host::ModalAction::set(2109, std::string("Half"))});
  EXPECT_FALSE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(name_->result, "");
  ASSERT_EQ(dialogs_.log().size(), 2u);
  EXPECT_NE(dialogs_.log()[0].find("no script"), std::string::npos);
  EXPECT_NE(dialogs_.log()[1].find("ran out"), std::string::npos);
  // A refused opening takes no script.
  name_->initAnswer = false;
  dialogs_.queueModal({host::ModalAction::press(2110)});
  EXPECT_FALSE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(dialogs_.pendingModalScripts(), 1u);
}

TEST_F(DialogsTest, ScriptTouchingAnAbsentGadgetIsAHostError) {
  dialogs_.queueModal({host::ModalAction::press(4242), host::ModalAction::press(2110)});
  EXPECT_TRUE(ModalDlg_Run(name_.get(), -1, -1, 0, 0));
  EXPECT_EQ(host_.takeErrors().size(), 1u);
}

TEST_F(DialogsTest, NonModalDialogIsListedReadTypedAndPressed) {
  EXPECT_FALSE(Dlg_IsShown(popup_.get()));
  ASSERT_TRUE(Dlg_Show(popup_.get(), 22, 1023672, 140, 50, 0, 0, 0));
  EXPECT_TRUE(Dlg_IsShown(popup_.get()));
  std::optional<host::DialogInfo> info = dialogs_.shown(1023672);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->x, 140);
  EXPECT_EQ(info->kind, 22);
  ASSERT_EQ(info->gadgets.size(), 3u);
  EXPECT_EQ(info->gadgets[1].kind, "button");
  EXPECT_EQ(info->gadgets[1].caption, "Set");
  EXPECT_EQ(info->gadgets[2].depth, 1);

  ASSERT_TRUE(Dlg_FillFloat(popup_.get(), 2092, 75.0, -1e18, 1e18, 1.0, hostapi::FourCC("frea")));
  std::optional<host::GadgetInfo> field = dialogs_.gadget(2092);
  ASSERT_TRUE(field);
  EXPECT_EQ(std::get<double>(field->value), 75.0);
  EXPECT_EQ(field->format, hostapi::FourCC("frea"));

  EXPECT_TRUE(dialogs_.set(2092, std::string("-50")));
  EXPECT_TRUE(dialogs_.press(2093));
  EXPECT_EQ(popup_->commands, (std::vector<std::pair<int32_t, double>>{{2092, -50}, {2093, -50}}));

  // Typing text into a number field, or touching a disabled gadget, is refused.
  EXPECT_FALSE(dialogs_.set(2092, std::string("tall")));
  Dlg_GadgetCall32(popup_.get(), 2093, false);
  EXPECT_FALSE(dialogs_.press(2093));
  EXPECT_EQ(host_.takeErrors().size(), 2u);

  Dlg_Hide(popup_.get());
  EXPECT_FALSE(dialogs_.press(2092));
  EXPECT_EQ(host_.takeErrors().size(), 1u);
  // Showing again initialises again, without a second layout.
  ASSERT_TRUE(Dlg_Show(popup_.get(), 22, 1023672, 0, 0, 0, 0, 0));
  EXPECT_EQ(std::get<double>(dialogs_.gadget(2092)->value), 0.0);
  EXPECT_TRUE(dialogs_.close(1023672));
  EXPECT_FALSE(Dlg_IsShown(popup_.get()));
}

// A popup's entry is a 32-bit whole number: the whole range, both ends
// included, and nothing beyond it or between.
TEST(DialogValues, APopupTakesEveryWholeNumberOfItsRange) {
  using host::ui::GadgetKind;
  const struct {
    std::string typed;
    bool taken;
    int32_t value;
  } rows[] = {
      {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX}, {"0", true, 0},
      {"-2147483649", false, 0},        {"2147483648", false, 0},        {"1.5", false, 0},
  };
  for (const auto& row : rows) {
    host::DialogValue out;
    EXPECT_EQ(host::ui::convertValue(GadgetKind::Popup, row.typed, out), row.taken) << row.typed;
    if (row.taken) {
      EXPECT_EQ(std::get<int32_t>(out), row.value) << row.typed;
    }
  }
}

/// A popup 3102 with the entries 3103 and 3104 (showing 3103 at first)
/// and a button 3105 that ends a modal run; commands are recorded with the
/// popup's value.
template <class Base>
class ModePopup : public Base {
 public:
  bool BuildDialogLayout() override {
    hostapi::Text empty(""), plane("Polygon Plane"), outline("Outline"), ok("OK");
    Dlg_OpenGroup(this, 0, 8, 1, 0, empty.get(), 0, 0, 0);
    Dlg_PutPopup(this, 3102, 56, 0, 0);
    Dlg_AddPopupEntry(this, 3102, 3103, plane.get());
    Dlg_AddPopupEntry(this, 3102, 3104, outline.get());
    Dlg_PutButton(this, 3105, 56, 0, 5, ok.get());
    Dlg_CloseGroup(this);
    return true;
  }
  bool InitDialogValues() override { return Dlg_FillInt(this, 3102, 3103, 0, 0, 1); }
  bool OnDialogCommand(int32_t id, const HSettings*) override {
    int32_t v = 0;
    Dlg_ReadInt(this, 3102, &v);
    commands.push_back({id, v});
    if (id == 3105) ModalDlg_Finish(this, 1);
    return true;
  }
  std::vector<std::pair<int32_t, int32_t>> commands;
};

// A popup takes only one of its entries, typed into a shown dialog or set
// by a modal script. Any other value, a whole 32-bit number included, is
// a host error that names the value and the popup; the popup keeps what it
// showed and the dialog hears nothing of it.
TEST_F(DialogsTest, APopupTakesOnlyItsEntries) {
  const struct {
    const char* typed;
    bool taken;
    const char* error;
  } rows[] = {
      {"3104", true, ""},
      {"3103", true, ""},
      {"2147483647", false, "2147483647 is not one of the entries of popup 3102"},
      {"-2147483648", false, "-2147483648 is not one of the entries of popup 3102"},
      {"3105", false, "3105 is not one of the entries of popup 3102"},
      {"0", false, "0 is not one of the entries of popup 3102"},
      {"3103.5", false, "the value does not fit gadget 3102 (popup)"},
  };
  ModePopup<GeDialog> shown;
  ASSERT_TRUE(Dlg_Show(&shown, 21, 1023672, 0, 0, 0, 0, 0));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    // The shown dialog, typed into.
    ASSERT_TRUE(Dlg_FillInt(&shown, 3102, 3103, 0, 0, 1));
    shown.commands.clear();
    EXPECT_EQ(dialogs_.set(3102, std::string(r.typed)), r.taken);
    const int32_t want = r.taken ? std::stoi(r.typed) : 3103;
    EXPECT_EQ(std::get<int32_t>(dialogs_.gadget(3102)->value), want);
    std::vector<std::string> errors = host_.takeErrors();
    if (r.taken) {
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(shown.commands, (std::vector<std::pair<int32_t, int32_t>>{{3102, want}}));
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], std::string("dialog: ") + r.error);
      EXPECT_TRUE(shown.commands.empty());
    }

    // A modal run of the same popup, scripted.
    ModePopup<GeModalDialog> modal;
    dialogs_.queueModal({host::ModalAction::set(3102, std::string(r.typed)), host::ModalAction::press(3105)});
    EXPECT_TRUE(ModalDlg_Run(&modal, -1, -1, 0, 0));
    const std::vector<std::pair<int32_t, int32_t>> heard =
        r.taken ? std::vector<std::pair<int32_t, int32_t>>{{3102, want}, {3105, want}}
                : std::vector<std::pair<int32_t, int32_t>>{{3105, 3103}};
    EXPECT_EQ(modal.commands, heard);
    errors = host_.takeErrors();
    if (r.taken) {
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], std::string("modal script: ") + r.error);
    }
  }
  Dlg_Destroy(&shown);
}

TEST_F(DialogsTest, DestroyedDialogLeavesNoRecord) {
  ASSERT_TRUE(Dlg_Show(popup_.get(), 22, 7, 0, 0, 0, 0, 0));
  EXPECT_EQ(dialogs_.list().size(), 1u);
  popup_.reset();
  EXPECT_EQ(dialogs_.list().size(), 0u);
}

}  // namespace
