#pragma once

// The duty scan's handlers on the Speed Curve page's scan panel.
