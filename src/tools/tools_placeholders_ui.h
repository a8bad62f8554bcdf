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
// Sizes the current register grid to its page control and its columns to the remembered widths.
void LayoutRegisterGrid();
