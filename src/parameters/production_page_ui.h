#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class TiStart;

// The Production page: its controls' fonts and starting states, the identity grid on its model, the
// log and the small display handlers.
void ConnectProductionPage(TiStart* window);

// The production view: only the Production tab (the Register Access tab keeps its visibility), the
// "WR To Quadrel" caption, the identity grid's captions, an empty log and the tester buttons.
void ShowProductionPage();

// The production log. on 0 clears it; on 1 adds the text in the colour and font size, on a new line
// when newLine is 1 (with a "hh:mm:ss.zzz" and tab stamp below size 32, bare from 32 up), else at the
// end of the last line.
void ProductionLogLine(uint8_t on, const QString& text, const QColor& colour, int size, uint8_t newLine);

// The "WR To Quadrel" caption, with the adapter version text in brackets when there is one.
QString SetToQuadrelCaption(const QString& adapterVersionText);

namespace ProductionPage {
// Focus leaves the set's file name at once: to BURN when it is enabled, else to "WR To Quadrel".
void tntedit_production_set_file_nameEnter();
} // namespace ProductionPage
