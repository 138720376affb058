#pragma once

#include <QWidget>

// A round progress display: a ring in the palette's Base colour, the value as an arc in
// Highlight over it, and the value as text in the middle, on the Window colour.
class QRoundProgressBar : public QWidget
{
    Q_OBJECT
public:
    // The ring drawn as a thin line with the value arc over it.
    enum BarStyle
    {
        StyleLine
    };

    explicit QRoundProgressBar(QWidget *parent = nullptr);

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double value() const { return m_value; }
    QString format() const { return m_format; }
    int decimals() const { return m_decimals; }
    BarStyle barStyle() const { return m_barStyle; }
    double outlinePenWidth() const { return m_outlinePenWidth; }
    double dataPenWidth() const { return m_dataPenWidth; }

    void setFormat(const QString &format);
    void setDecimals(int count);
    void setBarStyle(BarStyle style);
    void setOutlinePenWidth(double width);
    void setDataPenWidth(double width);
    // The text shown for the present value: %v the value, %p the percentage, %m the maximum.
    QString valueText() const;

public slots:
    void setRange(double min, double max);
    void setMinimum(double min) { setRange(min, m_max); }
    void setMaximum(double max) { setRange(m_min, max); }
    void setValue(double value);
    void setValue(int value) { setValue(double(value)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    QString m_format = QStringLiteral("%p%");
    int m_decimals = 1;
    BarStyle m_barStyle = StyleLine;
    double m_outlinePenWidth = 1;
    double m_dataPenWidth = 1;
};
