#pragma once

#include <QString>

#include <cstdint>

class QWidget;
class TiStart;

// The display-line previews of the IC OTP and Production pages: their combo boxes ("Default",
// "Custom") and read-only memos.
void ConnectLcmDisplay(TiStart* window);

// Composes the four display lines from a setting file's header (read from the file first when reload
// is 1, else the header taken last) with the File checksum shown, and previews lines 1 and 2 on both
// pages.
void PreviewLcmText(const QString& settingFilePath, uint8_t reload);

namespace LcmDisplay {
// The pair the page's combo box chose, shown in its memo.
void cb_lcm_displayChange();
void cb_mp_lcm_displayChange();
// Neither memo keeps the focus.
void memo_lcm_displayEnter(QWidget* memo);
} // namespace LcmDisplay
