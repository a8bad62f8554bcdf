#pragma once

#include <QString>

#include <cstdint>

class QTabWidget;
class QWidget;

uint8_t LoadRegisterPages(QTabWidget* pages, const QString& path);
void NewRegisterPage(QTabWidget* pages);
void HideRowEditors(int repaint);
void SaveRegisterPage(QTabWidget* pages, int pageIndex, QWidget* grid, const QString& path);
