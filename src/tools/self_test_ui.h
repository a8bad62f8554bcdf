#pragma once

#include <cstdint>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableView;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
class QWidget;

// The Self Test page's controls that its handlers use.
struct SelfTestControls {
    QTreeWidget* treeview_selftest = nullptr;
    QListWidget* listbox_selftest_cqf = nullptr;
    QLineEdit* edit_selftest_xml_filename = nullptr;
    QLineEdit* edit_selftest_cqf_filename = nullptr;
    QTableWidget* memory_selftest = nullptr;
    QTextEdit* memo_result_table = nullptr;
    QComboBox* cb_dump_table = nullptr;
    QWidget* gb_selftest_cmd = nullptr;             // optional
    QAbstractButton* chkbox_use_last_dir = nullptr; // optional
    QAbstractButton* btn_selftest_open = nullptr;
    QAbstractButton* btn_selftest_right = nullptr;
    QAbstractButton* btn_selftest_left = nullptr;
    QAbstractButton* btn_selftest_up = nullptr;
    QAbstractButton* btn_selftest_down = nullptr;
    QAbstractButton* btn_selftest_save_cqf = nullptr;
    QAbstractButton* btn_selftest_open_cqf = nullptr;
    QAbstractButton* btn_selftest_write_cmd_table = nullptr;
    QAbstractButton* btn_selftest_result_parse = nullptr;
    QAbstractButton* btn_dump_table = nullptr;
};
SelfTestControls BindSelfTestControls(QWidget* root);

// Connects the Self Test page's controls to their handlers.
void ConnectSelfTestPage(const SelfTestControls& c);

// The Self Test page's handlers.
void btn_selftest_openClick(const SelfTestControls& c);
void btn_selftest_rightClick(const SelfTestControls& c);
void btn_selftest_leftClick(const SelfTestControls& c);
void btn_selftest_upClick(const SelfTestControls& c);
void btn_selftest_downClick(const SelfTestControls& c);
void btn_selftest_save_cqfClick(const SelfTestControls& c);
void btn_selftest_open_cqfClick(const SelfTestControls& c);
void btn_selftest_write_cmd_tableClick(const SelfTestControls& c);
void btn_selftest_result_parseClick(const SelfTestControls& c);
void btn_dump_tableClick(const SelfTestControls& c);

// Shows a 1024-byte table in a memory grid: hexadecimal bytes and their characters.
void FillTableGrid(const uint8_t* table, QTableView* grid);
// Shows 512-byte halves of a table in the memory grid, from the half at firstHalf (0 or 1) on.
void FillTableGridRows(const uint8_t* bytes, int halves, int firstHalf, QTableView* grid);
