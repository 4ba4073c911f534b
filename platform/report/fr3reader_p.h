#pragma once

#include "platform/report/reportobjects.h"

#include <QByteArray>
#include <memory>

namespace platform {

// Reads a template in the .fr3 XML layout: the root TfrxReport (ScriptLanguage,
// ScriptText.Text), its TfrxReportPage elements (PaperWidth,
// PaperHeight, the four margins in mm, Orientation, TitleBeforeHeader), the bands in
// them and the views in the bands (Name, Left, Top, Width, Height in pixels at 96 dpi,
// Visible, OnBeforePrint, Color, Frame.*, Font.*, HAlign, VAlign, WordWrap,
// DisplayFormat.*, Text, ...). Elements other than pages at the top (Datasets,
// Variables, ...) and attributes that are not used are skipped. Throws ReportError.
std::unique_ptr<ReportTemplate> readFr3(const QByteArray &data);

} // namespace platform
