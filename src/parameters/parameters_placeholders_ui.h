#pragma once

void SetUpIcInfoGrid();
void ShowProductionPage();
