#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "toolkit/Application.h"
#include "toolkit/Exception.h"
#include "toolkit/Forms.h"

namespace {

std::vector<std::wstring> gCalls;

class TTestForm : public TForm {
public:
  TPanel* Panel1 = nullptr;
  TEdit* Edit1 = nullptr;
  bool ThrowInCreate = false;

  void FormCreate(TObject*) {
    gCalls.push_back(L"create:" + std::to_wstring(HandleAllocated()));
  }
  void FormShow(TObject*) {
    // Children's windows exist before the show handler runs.
    gCalls.push_back(L"show:" + std::to_wstring(Edit1->HandleAllocated()));
  }
  void FormDestroy(TObject*) { gCalls.push_back(L"destroy"); }

protected:
  const wchar_t* FormClassName() const override { return L"TTestForm"; }
  void BindControl(const std::wstring& name, TWinControl* control) override {
    if (name == L"Panel1") Panel1 = dynamic_cast<TPanel*>(control);
    else if (name == L"Edit1") Edit1 = dynamic_cast<TEdit*>(control);
    else TForm::BindControl(name, control);
  }
  TNotifyEvent FindHandler(const std::wstring& name) override {
    if (name == L"FormCreate") return TNotifyEvent(this, &TTestForm::FormCreate);
    if (name == L"FormShow") return TNotifyEvent(this, &TTestForm::FormShow);
    if (name == L"FormDestroy") return TNotifyEvent(this, &TTestForm::FormDestroy);
    return {};
  }
};

class TBadForm : public TForm {
protected:
  const wchar_t* FormClassName() const override { return L"TBadForm"; }
};

void CALLBACK CloseMainForm(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostMessageW(Application->MainForm()->Handle(), WM_CLOSE, 0, 0);
}

}  // namespace

TEST(TForm, BuildsTheDesignedLayoutFromItsResource) {
  gCalls.clear();
  TTestForm* form = nullptr;
  Application->CreateForm(form);
  ASSERT_NE(form->Edit1, nullptr);
  EXPECT_EQ(form->Panel1->Parent(), form);
  EXPECT_EQ(form->Edit1->Parent(), form->Panel1);
  EXPECT_EQ(form->Edit1->Owner(), form);
  EXPECT_EQ(form->Edit1->Font.Color, clGray);
  EXPECT_EQ(form->Edit1->Font.Name, L"Tahoma");  // height and face from the form
  EXPECT_EQ(form->Edit1->Font.Height, -11);
  EXPECT_EQ(gCalls, (std::vector<std::wstring>{L"create:0"}));  // no window during OnCreate

  form->Show();
  EXPECT_EQ(gCalls.back(), L"show:1");
  EXPECT_EQ(WindowText(form->Handle()), L"Test ' form");
  RECT client;
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  const RECT panel = form->Panel1->BoundsRect();
  EXPECT_EQ(panel.left, 0);
  EXPECT_EQ(panel.top, 280);
  EXPECT_EQ(panel.right, 400);
  EXPECT_EQ(panel.bottom, 300);
  const RECT edit = form->Edit1->BoundsRect();
  EXPECT_EQ(edit.left, 5);
  EXPECT_EQ(edit.top, 2);
  EXPECT_EQ(edit.right, 400);
  EXPECT_EQ(edit.bottom, 20);
  EXPECT_EQ(ClassName(form->Edit1->Handle()), L"TEdit");
  EXPECT_EQ(WindowText(form->Edit1->Handle()), L"Loading...");
  const LONG style = GetWindowLongW(form->Edit1->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_FALSE(style & WS_BORDER);
  EXPECT_FALSE(GetWindowLongW(form->Edit1->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

  // Resizing keeps the strip at the bottom over the full width.
  SetWindowPos(form->Handle(), nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE);
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(form->Panel1->BoundsRect().top, client.bottom - 20);
  EXPECT_EQ(form->Panel1->Width(), client.right);

  FreeForm(form);
  EXPECT_EQ(gCalls.back(), L"destroy");
  EXPECT_EQ(form, nullptr);
}

TEST(TForm, ClosingTheMainFormEndsTheMessageLoop) {
  TTestForm* form = nullptr;
  Application->CreateForm(form);
  // Run shows the main form; a close from the window's own close command ends it.
  SetTimer(nullptr, 0, 50, CloseMainForm);
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  FreeForm(form);
}

TEST(TForm, AnUnknownPropertyIsAnErrorNamingItsLine) {
  TBadForm* form = nullptr;
  try {
    Application->CreateForm(form);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message, L"Form resource line 3: unknown property Colour");
  }
  EXPECT_EQ(form, nullptr);
}

TEST(Screen, ListsTheMonitorsInEnumerationOrder) {
  const auto monitors = Screen::Monitors();
  ASSERT_FALSE(monitors.empty());
  for (size_t i = 0; i < monitors.size(); ++i) EXPECT_EQ(monitors[i].MonitorNum, static_cast<int>(i));
  // The bench's display is split into two monitors side by side.
  if (monitors.size() == 2) {
    EXPECT_EQ(monitors[1].BoundsRect.left, monitors[0].BoundsRect.right);
  }
}
