#pragma once

#include "base/status.h"

#include <QString>

#include <cstdint>

class QTabWidget;
class QWidget;

// Done when the page file could be opened.
Success LoadRegisterPages(QTabWidget* pages, const QString& path);
void NewRegisterPage(QTabWidget* pages);
void HideRowEditors(int repaint);
void SaveRegisterPage(QTabWidget* pages, int pageIndex, QWidget* grid, const QString& path);
class QTableView;
// Shows a 1024-byte table in a memory grid: hexadecimal bytes and their characters.
void FillTableGrid(const uint8_t* table, QTableView* grid);
// Sizes the current register grid to its page control and its columns to the remembered widths.
void LayoutRegisterGrid();
