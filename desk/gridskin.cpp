#include "gridskin.h"

#include "platform/skin/skindata.h"

#include <QHeaderView>
#include <QTableView>

namespace desk {

void applySkinToGrid(QTableView *grid, const platform::SkinData &skin)
{
    // Set on the grid's parts one by one: the scheme's style sheet gives each part back
    // its own palette when it polishes it, which would hide what the grid passes down.
    QHeaderView *header = grid->horizontalHeader();
    for (QWidget *w : {static_cast<QWidget *>(grid), grid->viewport(), static_cast<QWidget *>(header),
                       header->viewport()}) {
        QPalette pal = w->palette();
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::Button, skin.gridFixedColor());
            pal.setColor(g, QPalette::ButtonText, skin.gridTitleTextColor());
            pal.setColor(g, QPalette::Base, skin.gridColor());
            pal.setColor(g, QPalette::Text, skin.gridTextColor());
            pal.setColor(g, QPalette::Highlight, skin.colors().highlight);
            pal.setColor(g, QPalette::HighlightedText, skin.colors().highlightText);
        }
        w->setPalette(pal);
    }
}

} // namespace desk
