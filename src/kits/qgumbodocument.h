#pragma once

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <gumbo.h>

class QGumboNode;

// An HTML5 document parsed by gumbo. Nodes keep the document alive. The parse tree
// lives in an arena freed at once, so no tree walk (and no recursion) tears it down.
class QGumboDocument
{
public:
    static QGumboDocument parse(const QString &html);

    // The document node; null only for a failed parse.
    QGumboNode document() const;
    // The first body element (the parser always makes one).
    QGumboNode body() const;

    struct Data;

private:
    QSharedPointer<Data> d;
};

// One node of a parsed document: an element, text, or another kind.
class QGumboNode
{
public:
    QGumboNode() = default;

    bool isNull() const { return !m_node; }
    bool isElement() const;
    // Text, whitespace and CDATA nodes.
    bool isText() const;
    GumboTag tag() const;
    // Lower-case tag name, also for unknown elements.
    QString tagName() const;
    bool isHtml() const;
    // The text of a text node; empty for others.
    QString text() const;

    QList<QGumboNode> childNodes() const;
    QList<QGumboNode> childElements() const;

    bool hasAttribute(const char *name) const;
    QString attribute(const char *name) const;
    // The attributes in source order, as (name, value).
    QList<QPair<QString, QString>> attributes() const;

    // The space-separated names of the class attribute.
    QStringList classList() const;
    // Whether this element lists `name` among its classes (whole names, no case).
    bool listsClass(const QString &name) const;
    // Whether this element or an element inside it lists `name`, or its class is exactly it.
    bool hasClass(const QString &name) const;
    // This element and the elements inside it, in document order.
    QList<QGumboNode> elementsAndSelf() const;
    // The first of elementsAndSelf() that lists the class; null when none.
    QGumboNode firstWithClass(const QString &name) const;
    QList<QGumboNode> allWithClass(const QString &name) const;

    // The element's text exactly as written in the source, start tag to end tag.
    QString outerHtml() const;

    bool operator==(const QGumboNode &o) const { return m_node == o.m_node; }

private:
    friend class QGumboDocument;
    QGumboNode(const QSharedPointer<QGumboDocument::Data> &doc, GumboNode *node)
        : m_doc(doc), m_node(node)
    {
    }
    int sourceEnd() const;

    QSharedPointer<QGumboDocument::Data> m_doc;
    GumboNode *m_node = nullptr;
};
