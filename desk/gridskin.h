#pragma once

class QTableView;

namespace platform {
class SkinData;
}

namespace desk {

// Colours a grid by the scheme: fixed cells and titles in the button colours, the cells
// in the window colours.
void applySkinToGrid(QTableView *grid, const platform::SkinData &skin);

} // namespace desk
