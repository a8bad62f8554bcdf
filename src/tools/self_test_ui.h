#pragma once

#include <cstdint>

class TiStart;
class QTableView;

// Connects the Self Test and Flash Tool pages' controls to their handlers and builds the controls
// those pages still lack.
void ConnectSelfTestAndFlashPages(TiStart* window);

// The Self Test page's handlers.
void btn_selftest_openClick(TiStart* window);
void btn_selftest_rightClick(TiStart* window);
void btn_selftest_leftClick(TiStart* window);
void btn_selftest_upClick(TiStart* window);
void btn_selftest_downClick(TiStart* window);
void btn_selftest_save_cqfClick(TiStart* window);
void btn_selftest_open_cqfClick(TiStart* window);
void btn_selftest_write_cmd_tableClick(TiStart* window);
void btn_selftest_result_parseClick(TiStart* window);
void btn_dump_tableClick(TiStart* window);

// Shows a 1024-byte table in a memory grid: hexadecimal bytes and their characters.
void FillTableGrid(const uint8_t* table, QTableView* grid);
// Shows 512-byte halves of a table in the memory grid, from the half at firstHalf (0 or 1) on.
void FillTableGridRows(const uint8_t* bytes, int halves, int firstHalf, QTableView* grid);
