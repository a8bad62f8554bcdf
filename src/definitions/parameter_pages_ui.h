#pragma once

struct MainFrame;

// Creates the fixed controls of the parameter pages that the page builders and the pools use: the
// pools' group boxes, otp_grid and ic_info_grid, the Speed Curve and Motion Control controls bound to
// DEF names, the waveform ratio controls and the buttons the pool rows are placed by.
void BuildParameterPageControls(const MainFrame& frame);
