#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;

namespace kelvo::manual {

// The manual as a text document: its Markdown read with the document's base
// set to the file's directory, so that pictures named relative to it resolve.
std::unique_ptr<QTextDocument> load(const QString &markdownFile, QString *error = nullptr);

// The pictures the document names, as written, in order of appearance.
QStringList pictureNames(const QTextDocument &doc);

// The file a picture name stands for, resolved against the document's base.
QString pictureFile(const QTextDocument &doc, const QString &name);

// Loads every picture into the document and scales those wider than
// `maxWidth` (in the document's units of 1/96 inch) down to it, keeping their
// proportions. Answers the names of the pictures that could not be read.
QStringList fitPictures(QTextDocument &doc, qreal maxWidth);

// Every line of the document's code blocks and inline code spans, as written.
QStringList codeLines(const QString &markdown);

// Renders the Markdown file to an A4 PDF; false with the reason in `error`,
// also when a picture it names cannot be read.
bool renderPdf(const QString &markdownFile, const QString &pdfFile, QString *error = nullptr);

} // namespace kelvo::manual
