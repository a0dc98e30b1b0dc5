#pragma once

#include "quorbelglobal.h"

#include <QtGui/QValidator>

// Decimal validator of the text fields (QML GDoubleValidator).  Besides validating it gives
// the digit keyboard its range line and its number of decimals.
class QUORBEL_EXPORT GQuickDoubleValidator : public QValidator
{
    Q_OBJECT
    Q_PROPERTY(double bottom READ bottom WRITE setBottom NOTIFY bottomChanged)
    Q_PROPERTY(double top READ top WRITE setTop NOTIFY topChanged)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals NOTIFY decimalsChanged)

public:
    explicit GQuickDoubleValidator(QObject *parent = nullptr);
    GQuickDoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr);
    ~GQuickDoubleValidator() override;

    double bottom() const { return m_bottom; }
    double top() const { return m_top; }
    int decimals() const { return m_decimals; }

    void setBottom(double bottom);
    void setTop(double top);
    void setDecimals(int decimals);
    void setRange(double bottom, double top);

    State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

    // "范围 [bottom-top]" in the current language, bounds with `decimals` digits.
    QString getRangeInfo() const;

Q_SIGNALS:
    void bottomChanged(double bottom);
    void topChanged(double top);
    void decimalsChanged(int decimals);

private:
    bool storeBottom(double bottom);
    bool storeTop(double top);

    double m_bottom;
    double m_top;
    int m_decimals;
};
