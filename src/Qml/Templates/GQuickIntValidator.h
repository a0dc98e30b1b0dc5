#pragma once

#include "quorbelglobal.h"

#include <QtGui/QValidator>

// Integer validator of the text fields (QML GIntValidator).  Besides validating it gives the
// digit keyboard its range line.
class QUORBEL_EXPORT GQuickIntValidator : public QValidator
{
    Q_OBJECT
    Q_PROPERTY(int bottom READ bottom WRITE setBottom NOTIFY bottomChanged)
    Q_PROPERTY(int top READ top WRITE setTop NOTIFY topChanged)
    // Point numbers are shown with leading zeros ("P[0099]") and typed the same way; other
    // fields keep refusing them.
    Q_PROPERTY(bool leadingZeros READ leadingZeros WRITE setLeadingZeros NOTIFY leadingZerosChanged)

public:
    explicit GQuickIntValidator(QObject *parent = nullptr);
    GQuickIntValidator(int bottom, int top, QObject *parent = nullptr);
    ~GQuickIntValidator() override;

    int bottom() const { return m_bottom; }
    int top() const { return m_top; }
    bool leadingZeros() const { return m_leadingZeros; }

    void setBottom(int bottom);
    void setTop(int top);
    void setRange(int bottom, int top);
    void setLeadingZeros(bool on);

    State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

    // "范围 [bottom-top]" in the current language.
    QString getRangeInfo() const;

Q_SIGNALS:
    void bottomChanged(int bottom);
    void topChanged(int top);
    void leadingZerosChanged(bool on);

private:
    bool storeBottom(int bottom);
    bool storeTop(int top);

    int m_bottom;
    int m_top;
    bool m_leadingZeros = false;
};
