#include "platform/richtext/richview.h"

#include <QTextDocument>

namespace platform {

RichView::RichView(RichStyles styles, QWidget *parent)
    : QTextEdit(parent), m_content(std::move(styles))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setDocument(m_content.textDocument());
}

RichView::~RichView()
{
    // The document belongs to m_content, which goes before the editor base.
    setDocument(nullptr);
}

} // namespace platform
