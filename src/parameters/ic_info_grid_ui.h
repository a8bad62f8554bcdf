#pragma once

// Gives the IC information grid its fixed size: 250 x 355 pixels, two columns of 122 and 14 rows.
void SetUpIcInfoGrid();
