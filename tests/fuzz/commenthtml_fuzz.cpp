// The comment HTML sanitiser under libFuzzer. The first byte picks how the rest is read
// (UTF-8, or UTF-16 for lone surrogates). The output may hold only the allowed
// elements, attributes and link schemes, nest at most 64 deep, and come out of a
// second pass unchanged. Built with COMMENTHTML_FUZZ_CORPUS_MAIN, the same entry runs
// over every file of the folders given on the command line, and cut-off copies of each.
#include "comments/commenthtmlsanitizer.h"
#include "kits/qgumbodocument.h"

#include <QSet>
#include <QString>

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
    static const QSet<QString> elements{"div", "p",    "br", "span", "b",  "strong", "i",  "em",
                                        "u",   "s",    "sub", "sup", "code", "pre",  "blockquote",
                                        "ul",  "ol",   "li", "h1",   "h2", "h3",     "h4", "h5",
                                        "h6",  "hr",   "a"};
    static const QSet<QString> attributes{"class", "data-id", "data-uid", "contenteditable", "href"};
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
                if (attr.first == "href" && (child.tagName() != "a" || !isAllowedLinkAddress(attr.second)))
                    fail("href", attr.second);
            }
            stack.push_back({child, depth + 1});
        }
    }
    if (!doc.document().childElements().value(0).childElements().value(0).childElements().isEmpty())
        fail("head", out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QString html;
    if (data[0] & 1)
        html = QString::fromUtf16(reinterpret_cast<const char16_t *>(data + 1), int((size - 1) / 2));
    else
        html = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString once = sanitizeCommentHtml(html);
    check(once);
    const QString twice = sanitizeCommentHtml(once);
    if (twice != once)
        fail("second pass changed", once + " -> " + twice);
    return 0;
}

#ifdef COMMENTHTML_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    return FuzzCorpus::report(FuzzCorpus::runFolders(argc, argv, 16));
}
#endif
