#pragma once

#include <functional>

class QWidget;

// The two forms as the program created them; either may not exist (yet).
struct RegisterDialogForms {
    std::function<QWidget*()> addressInfo; // iAdrInfo
    std::function<QWidget*()> selectPage;  // iSelectPage
};
RegisterDialogForms& RegisterDialogFormSet();
// The form a lookup gives, or none when the program gave no lookup.
QWidget* RegisterDialogForm(const std::function<QWidget*()>& lookup);

// The two small forms of the register pages: "Address Info" (iAdrInfo) edits a row field text held in the
// address dialog's field text; "Mode Select" (iSelectPage) asks which pages a save or load takes.
namespace RegisterDialogs {
// Shows the form modally and returns when it hides itself.
void RunModal(QWidget* form);

void BuildAddressInfoForm(QWidget* form);
void AddressInfoFormShow(QWidget* form);
void btn_adr_doneClick(QWidget* form);
void btn_adr_cancelClick(QWidget* form);

void BuildSelectPageForm(QWidget* form);
void SelectPageFormShow(QWidget* form);
void btn_page_confirmClick(QWidget* form);
} // namespace RegisterDialogs
