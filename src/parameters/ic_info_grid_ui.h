#pragma once

#include <QString>

// Gives the IC information grid its fixed size: 250 x 355 pixels, two columns of 122 and 14 rows.
void SetUpIcInfoGrid();

// Fits the grid to the rows the last IC-information read wrote and puts each shown IC-information
// combo box over its row.
void ShowIcInfoRows();

// Empties the IC OTP page after a failed read and switches a present tester board's supply off.
void ClearIcView();

// Empties the tester-board message field.
void ClearTesterMessage();

// The checksum label's caption, which names the bank-checksum row of the grid.
QString ChecksumCaption();
