#pragma once

#include <vector>

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QTableWidget;

// The options editor: edits the whole INI file and writes every key it knows on "Update". It is modal
// over the main window, whose drawing stays locked while it is open.
class Tini_options : public QDialog {
    Q_OBJECT
public:
    explicit Tini_options(QWidget* parent = nullptr);

    void FormCreate();
    void FormShow();
    void FormClose();

    void btn_ini_updateClick();
    void btn_ini_closeClick();
    void btn_add_waveformlistClick();
    void btn_remove_waveformlistClick();
    void listbox_waveformClick();
    void grid_waveform_listMouseUp(int row, int column);
    void cb_options_methodChange();
    void popup_waveformPopup();
    void waveform_copyClick();
    void waveform_pasteClick();
    void listbox_modelClick();
    void btn_add_modelClick();
    void btn_remove_modelClick();
    void bitbtn_upClick();
    void bitbtn_downClick();
    void btn_def_selClick();
    void btn_xml_selClick();
    void btn_start_page_selClick();
    void chkbox_production_modeClick();

    // The INI text from the opening to the closing (the system's invisible text buffer).
    QStringList tnt_options_buffer;

    QGroupBox* gb_options;
    QGroupBox* gb_shhet_enables;
    QCheckBox* chkbox_initial_sw_setting;
    QCheckBox* chkbox_flash_tool;
    QCheckBox* chkbox_register_access;
    QCheckBox* chkbox_selftest;
    QGroupBox* gb_production;
    QCheckBox* chkbox_production_mode;
    QCheckBox* chkbox_close_read_protect;
    QCheckBox* chkbox_bypass_boot_mode;
    QCheckBox* chkbox_eqc_mode;
    QCheckBox* chkbox_lcm;
    QGroupBox* gb_misc;
    QCheckBox* chkbox_direct_wr_buffer;
    QCheckBox* chkbox_ap_buffer_check;
    QCheckBox* chkbox_bypass_disable_wronly;
    QCheckBox* chkbox_pwm_support;
    QCheckBox* chkbox_buzzer_mode;
    QLabel* lbl_12v_freq;
    QLineEdit* edit_12v_freq;
    QCheckBox* chkbox_enable_debug_log;
    QGroupBox* gb_waveform_list;
    QTableWidget* grid_waveform_list;
    QComboBox* cb_options_method;
    QListWidget* listbox_waveform;
    QPushButton* btn_add_waveformlist;
    QPushButton* btn_remove_waveformlist;
    QMenu* popup_waveform;
    QAction* waveform_copy;
    QAction* waveform_paste;
    QGroupBox* gb_model_list;
    QLineEdit* edit_def_xml;
    QPushButton* btn_def_sel;
    QLineEdit* edit_def_cs;
    QLineEdit* edit_xml_xml;
    QPushButton* btn_xml_sel;
    QLineEdit* edit_xml_cs;
    QLabel* lbl_alias;
    QLineEdit* edit_alias;
    QLineEdit* edit_partnum;
    QLineEdit* edit_chip_ver;
    QLineEdit* edit_ic_code;
    QListWidget* listbox_model;
    QPushButton* btn_add_model;
    QPushButton* btn_remove_model;
    QPushButton* bitbtn_up;
    QPushButton* bitbtn_down;
    QLineEdit* edit_start_page;
    QPushButton* btn_start_page_sel;
    QLineEdit* edit_start_page_cs;
    QPushButton* btn_ini_update;
    QPushButton* btn_ini_close;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void SizeCanvas();
    void AddSortedWaveform(const QString& item);
    // The file picker of the three "..." buttons: a file of the XML folder, else the empty text.
    QString PickXmlFile(const QString& title);
    // Picks an XML file of the XML folder into a name edit and its checksum edit; false when none.
    bool PickXmlInto(const QString& title, QLineEdit* nameEdit, QLineEdit* checksumEdit);
    // The check boxes and the INI keys they stand for, read and written alike.
    struct OptionBox {
        QCheckBox* check;
        const char* section;
        const char* key;
    };
    std::vector<OptionBox> OptionBoxes() const;
    void WriteKeys();

    // The controls lie on a canvas that scrolls where the screen is smaller than the editor's design.
    QScrollArea* scroller_ = nullptr;
    QWidget* canvas_ = nullptr;
    QSize contentSize_;
};

// The one editor, built the first time it is opened and destroyed by app/ with the main window; nullptr
// while it does not exist.
Tini_options* OptionsEditor();
void SetOptionsEditor(Tini_options* editor);
// Lets OpenOptionsEditor build the editor: the program turns it on when it creates its forms and off
// when it destroys them.
void SetOptionsEditorBuiltOnDemand(bool onDemand);
// The editor, built now when it does not exist yet and may be built; nullptr otherwise.
Tini_options* OpenOptionsEditor();
// Shows the editor over the main window and locks the main window's drawing until it closes.
void ShowOptionsEditor();
