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

public:
    explicit GQuickIntValidator(QObject *parent = nullptr);
    GQuickIntValidator(int bottom, int top, QObject *parent = nullptr);
    ~GQuickIntValidator() override;

    int bottom() const { return m_bottom; }
    int top() const { return m_top; }

    void setBottom(int bottom);
    void setTop(int top);
    void setRange(int bottom, int top);

    State validate(QString &text, int &position) const override;
    void fixup(QString &text) const override;

    // "范围 [bottom-top]" in the current language.
    QString getRangeInfo() const;

Q_SIGNALS:
    void bottomChanged(int bottom);
    void topChanged(int top);

private:
    bool storeBottom(int bottom);
    bool storeTop(int top);

    int m_bottom;
    int m_top;
};
