// The comment HTML sanitiser under libFuzzer. The first byte picks how the rest is read
// (UTF-8, or UTF-16 for lone surrogates). The output may hold only the allowed
// elements, attributes and link schemes, nest at most 64 deep, and come out of a
// second pass unchanged. It is then laid out in a SafeTextDocument at the comment
// column's width and painted in bands, as the comment list does; the band that holds
// the last letter or digit of the text must show ink. Inputs go up to 1 MiB (fuzz.sh
// gives -max_len), as large comments are where layout and painting fail. Built with
// COMMENTHTML_FUZZ_CORPUS_MAIN, the same entry runs over every file of the folders
// given on the command line, cut-off copies of each, and a few generated large inputs.
#include "comments/commenthtmlsanitizer.h"
#include "comments/commentselection.h"
#include "comments/safetextdocument.h"
#include "kits/qgumbodocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail.left(300)));
    std::abort();
}

void check(const QString &out)
{
    static const QSet<QString> elements{"div",        "p",  "br", "span", "b",   "strong", "i",
                                        "em",         "u",  "s",  "sub",  "sup", "code",   "pre",
                                        "blockquote", "ul", "ol", "li",   "h1",  "h2",     "h3",
                                        "h4",         "h5", "h6", "hr",   "a"};
    static const QSet<QString> attributes{"class", "data-id", "data-uid", "contenteditable",
                                          "href"};
    const QGumboDocument doc = QGumboDocument::parse(out);
    std::vector<std::pair<QGumboNode, int>> stack{{doc.body(), 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        for (const QGumboNode &child : node.childElements()) {
            if (!child.isHtml() || !elements.contains(child.tagName()))
                fail("element", child.tagName());
            if (depth + 1 > 64)
                fail("depth", out);
            for (const auto &attr : child.attributes()) {
                if (!attributes.contains(attr.first))
                    fail("attribute", attr.first);
                if (attr.first == "href" &&
                    (child.tagName() != "a" || !isAllowedLinkAddress(attr.second)))
                    fail("href", attr.second);
            }
            stack.push_back({child, depth + 1});
        }
    }
    if (!doc.document().childElements().value(0).childElements().value(0).childElements().isEmpty())
        fail("head", out);
}

void setUp()
{
    static QGuiApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_commenthtml";
    static char *argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

// The band of height h from top, painted as the comment list paints a row's band.
QImage band(QTextDocument &doc, int width, int top, int h)
{
    QImage image(width, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter p(&image);
    p.translate(0, -top);
    doc.drawContents(&p, QRectF(0, top, width, h));
    return image;
}

// Lays out and paints the sanitised HTML; the text's last letter or digit must show.
void layOutAndPaint(const QString &html)
{
    constexpr int width = 585;
    constexpr int bandHeight = 512;
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(15);
    // The row document exactly as the comment list lays a row out.
    std::unique_ptr<QTextDocument> owned(CommentSelection::rowDocument(html, width, font));
    QTextDocument &doc = *owned;
    const qreal height = doc.size().height();
    if (!(height >= 0) || height > 1e8)
        fail("height", QString::number(height));
    band(doc, width, 0, bandHeight);

    const QString text = doc.toPlainText();
    int last = text.size() - 1;
    while (last >= 0 && !(text.at(last).unicode() < 128 && text.at(last).isLetterOrNumber()))
        --last;
    if (last < 0)
        return;
    const QTextBlock block = doc.findBlock(last);
    QTextLayout *layout = block.layout();
    if (!layout || !block.isVisible())
        return;
    const QTextLine line = layout->lineForTextPosition(last - block.position());
    if (!line.isValid())
        return;
    const QRectF blockRect = doc.documentLayout()->blockBoundingRect(block);
    // Preformatted lines do not wrap: the band is as wide as the line reaches.
    const qreal right = blockRect.left() + line.naturalTextRect().right();
    if (right > 4096)
        return;
    const int y = int(blockRect.top() + line.y());
    const int top = qMax(0, y - 4);
    if (!hasInk(band(doc, qMax(width, int(right) + 8), top, int(line.height()) + 8)))
        fail("last text not painted", text.mid(qMax(0, last - 40), 41));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QString html;
    if (data[0] & 1)
        html =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), int((size - 1) / 2));
    else
        html = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString once = sanitizeCommentHtml(html);
    check(once);
    const QString twice = sanitizeCommentHtml(once);
    if (twice != once)
        fail("second pass changed", once + " -> " + twice);
    setUp();
    layOutAndPaint(once);
    return 0;
}

#ifdef COMMENTHTML_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    int inputs = FuzzCorpus::runFolders(argc, argv, 16);
    if (inputs < 0)
        return 1;
    // Large comments, generated: a MiB of words in one div, one word without spaces, and
    // many short lines.
    QByteArray words("\0<div>", 6);
    while (words.size() < 1024 * 1024 - 64)
        words += "lorem ipsum dolor sit amet ";
    words += "lastword</div>";
    const QByteArray oneWord =
        QByteArray("\0<div>", 6) + QByteArray(1024 * 1024 - 16, 'w') + "</div>";
    QByteArray lines("\0", 1);
    for (int i = 0; lines.size() < 512 * 1024; ++i)
        lines += "<div>line " + QByteArray::number(i) + "</div>";
    for (const QByteArray &input : {words, oneWord, lines}) {
        FuzzCorpus::runOne(input);
        ++inputs;
    }
    return FuzzCorpus::report(inputs);
}
#endif
