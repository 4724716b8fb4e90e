// Top-level forms built from their form resource: the designed controls, their properties and
// the names of the form's handlers are data (an RCDATA resource named after the form's class),
// read when the form is created. Main thread only.
#pragma once
#include <string>

#include "toolkit/Controls.h"
#include "toolkit/Event.h"

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public TWinControl {
public:
  TForm();
  // Destroys the controls. Forms are freed with FreeForm, which runs OnDestroy first, while
  // the whole form still exists.
  ~TForm() override;

  TWindowState WindowState = TWindowState::wsNormal;
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnDestroy;

  void SetClientSize(int width, int height);
  // Creates the windows (children first shown with the form), runs OnShow, shows the form.
  void Show();
  // Hides the form; closing the application's main form ends the application.
  void Close();

  // Reads the form resource and runs OnCreate; errors in OnCreate go to the error box.
  void InitializeForm();
  // Runs OnDestroy; an error goes to the error box and destruction goes on.
  void BeforeDestruction();

protected:
  // The form's class name: names its window class and the RCDATA resource of its design.
  virtual const wchar_t* FormClassName() const = 0;
  // The form's field for a designed control, so that the control lands in it.
  virtual void BindControl(const std::wstring& name, TWinControl* control);
  // The form's handler for a handler name in the resource; empty when there is none.
  virtual TNotifyEvent FindHandler(const std::wstring& name);

  TCreateParams CreateParams() override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  friend class TFormReader;
};

// Runs the form's OnDestroy, destroys it and clears the reference.
template <typename T>
void FreeForm(T*& form) {
  if (form == nullptr) return;
  form->BeforeDestruction();
  delete form;
  form = nullptr;
}
