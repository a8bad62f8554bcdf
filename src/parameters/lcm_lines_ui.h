#pragma once

#include <QString>

#include <cstdint>

class QComboBox;
class QFrame;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class QWidget;

// The display-line previews of the IC OTP and Production pages: their combo boxes ("Default",
// "Custom") and read-only memos.
struct LcmLinesControls {
    QTabWidget* SheetControl = nullptr;
    QWidget* sheet_product = nullptr;
    QWidget* gb_burn_compare = nullptr;
    QWidget* lbl_lcm_display = nullptr;
    QComboBox* cb_lcm_display = nullptr;
    QComboBox* cb_mp_lcm_display = nullptr;
    QTextEdit* memo_lcm_display = nullptr;
    QTextEdit* memo_mp_lcm_display = nullptr;
    QFrame* panel_lcm_display = nullptr;
    QLineEdit* edit_file_cs = nullptr;
};
LcmLinesControls BindLcmLinesControls(QWidget* root);
// The live window's previews; empty while there is no window.
LcmLinesControls& LcmLinesPage();

void ConnectLcmDisplay(const LcmLinesControls& c);

// Composes the four display lines from a setting file's header (read from the file first when reload
// is 1, else the header taken last) with the File checksum shown, and previews lines 1 and 2 on both
// pages.
void PreviewLcmText(const QString& settingFilePath, uint8_t reload);

namespace LcmDisplay {
// The pair the page's combo box chose, shown in its memo.
void cb_lcm_displayChange(const LcmLinesControls& c);
void cb_mp_lcm_displayChange(const LcmLinesControls& c);
// The same on the live window's previews, for callers outside the pages' handlers.
void cb_lcm_displayChange();
void cb_mp_lcm_displayChange();
// Neither memo keeps the focus.
void memo_lcm_displayEnter(const LcmLinesControls& c, QWidget* memo);
} // namespace LcmDisplay
