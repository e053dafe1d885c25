#ifndef STATUSBAR_H
#define STATUSBAR_H

#include <QLabel>
#include <QString>
#include <QWidget>

// The red strip at the bottom: the active slide on the left, a status text
// or the play time on the right.
class Statusbar : public QWidget
{
    Q_OBJECT
public:
    explicit Statusbar(QWidget* parent = nullptr);

    QString statusFormat;
    QLabel slideInfoLabel;
    QLabel statusInfoLabel;

public slots:
    void OnUpdateSlideInfo(QString text);
    void OnUpdateStatusInfo(QString text);
    void OnPreviewTimeout(int current, int duration);

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif // STATUSBAR_H
