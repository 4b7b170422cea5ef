/*
 * Turns a Markdown manual into a PDF through QTextDocument. load() parses the file with its
 * directory as the base URL, pictureFragments() finds every image run, and fitPictures() loads
 * each image into the document's resources and narrows those wider than the text column.
 * renderPdf() chains these, refuses to print when any picture is unreadable, and checks that the
 * output is not empty. codeLines() is separate and works on the raw Markdown text.
 */
#include "ManualRenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <utility>
#include <vector>

namespace kelvo::manual {

namespace {

// All callers may pass a null `error`; the message is then dropped.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Every picture fragment of the document with its position.
std::vector<std::pair<QTextFragment, QTextImageFormat>> pictureFragments(const QTextDocument &doc)
{
    std::vector<std::pair<QTextFragment, QTextImageFormat>> out;
    // Walks every block and every fragment in it; one picture is one fragment with an image char
    // format.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                out.emplace_back(fragment, fragment.charFormat().toImageFormat());
        }
    }
    return out;
}

} // namespace

std::unique_ptr<QTextDocument> load(const QString &markdownFile, QString *error)
{
    QFile file(markdownFile);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot read %1: %2").arg(markdownFile, file.errorString()));
        return nullptr;
    }
    auto doc = std::make_unique<QTextDocument>();
    // The trailing slash matters: QUrl resolution replaces the last path segment, so without it
    // names would resolve beside the directory instead of inside it.
    doc->setBaseUrl(QUrl::fromLocalFile(QFileInfo(markdownFile).absolutePath() + QLatin1Char('/')));
    doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc->setMarkdown(QString::fromUtf8(file.readAll()), QTextDocument::MarkdownDialectGitHub);
    return doc;
}

QStringList pictureNames(const QTextDocument &doc)
{
    QStringList names;
    for (const auto &[fragment, format] : pictureFragments(doc))
        names << format.name();
    return names;
}

QString pictureFile(const QTextDocument &doc, const QString &name)
{
    // A name that resolves to a non-local URL gives an empty path, and the picture is then
    // reported as unreadable by fitPictures.
    const QUrl url = doc.baseUrl().resolved(QUrl(name));
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QStringList fitPictures(QTextDocument &doc, qreal maxWidth)
{
    QStringList unreadable;
    QTextCursor cursor(&doc);
    // The fragments are collected before any edit. Only formats change, never text, so their
    // positions stay valid through the loop.
    for (auto [fragment, format] : pictureFragments(doc)) {
        const QImage image(pictureFile(doc, format.name()));
        if (image.isNull()) {
            unreadable << format.name();
            continue;
        }
        // Held by the document itself: printing works on a copy that keeps
        // the resources but not the base.
        doc.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
        const QSize size = image.size();
        // Pictures no wider than the column keep their natural size and are only registered as
        // resources.
        if (size.width() <= maxWidth)
            continue;
        format.setWidth(maxWidth);
        // Height keeps the ratio: a 1200×800 picture against the 596.7 that renderPdf passes
        // becomes 596.7×397.8.
        format.setHeight(maxWidth * size.height() / size.width());
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    return unreadable;
}

QStringList codeLines(const QString &markdown)
{
    QStringList lines;
    bool fenced = false;
    static const QRegularExpression span(QStringLiteral("`([^`]+)`"));
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Any line starting with three backticks after trimming toggles the fence, so an unclosed
        // fence takes every remaining line.
        if (trimmed.startsWith(QStringLiteral("```"))) {
            fenced = !fenced;
            continue;
        }
        if (fenced) {
            // Fenced lines are kept untrimmed, with their indentation.
            lines << line;
            continue;
        }
        // Outside fences, each backtick span on the line contributes its inner text as a separate
        // entry.
        for (auto it = span.globalMatch(line); it.hasNext();)
            lines << it.next().captured(1);
    }
    return lines;
}

bool renderPdf(const QString &markdownFile, const QString &pdfFile, QString *error)
{
    const std::unique_ptr<QTextDocument> doc = load(markdownFile, error);
    if (!doc)
        return false;

    QPdfWriter writer(pdfFile);
    writer.setTitle(QStringLiteral("Kelvo. Руководство пользователя"));
    writer.setCreator(QStringLiteral("Kelvo"));
    // At 300 dpi, the page is A4 portrait with 5 mm on every side.
    writer.setResolution(300);
    const QMarginsF margins(5, 5, 5, 5);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter));

    // The printed text runs between the page's margins and the 2 cm the
    // document keeps on either side; document units are 1/96 inch.
    const qreal textWidthMm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() - margins.left()
                              - margins.right() - 2 * 20.0;
    // 210 − 5 − 5 − 40 gives 160 mm, which is about 604.7 document units, and the 8 taken off
    // leaves about 596.7 as the widest a picture may be.
    const QStringList unreadable = fitPictures(*doc, textWidthMm / 25.4 * 96.0 - 8);
    if (!unreadable.isEmpty()) {
        setError(error, QStringLiteral("pictures that cannot be read: ") + unreadable.join(QStringLiteral(", ")));
        return false;
    }
    doc->print(&writer);
    // A size of zero, including a file that was never created, is treated as a failed print.
    if (!QFileInfo(pdfFile).size()) {
        setError(error, QStringLiteral("nothing written to ") + pdfFile);
        return false;
    }
    return true;
}

} // namespace kelvo::manual
