#pragma once

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

// The Flash Tool page's controls that its handlers use.
struct FlashToolControls {
    QLineEdit* tntedit_bin_file_name = nullptr;
    QAbstractButton* btn_get_bin_file_name = nullptr;
    QAbstractButton* btn_update_fw = nullptr;
    QLabel* lbl_fw_info_data = nullptr;
    QLabel* lbl_fw_size_data = nullptr;
    QLabel* lbl_fw_date_data = nullptr;
    QLabel* lbl_fw_checksum_data = nullptr;
    QProgressBar* gauge_fw = nullptr;
    QLineEdit* edit_quadrel_info = nullptr;
};
// Builds the Flash Tool page's controls around the designed ones.
void BuildFlashToolPage(QWidget* root);
FlashToolControls BindFlashToolControls(QWidget* root);

void ConnectFlashToolPage(const FlashToolControls& c);

void btn_get_bin_file_nameClick(const FlashToolControls& c);
void btn_update_fwClick(const FlashToolControls& c);
