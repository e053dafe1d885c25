/*
 * Paints its whole area red and shows two white labels: slide info on the left and stretched
 * status text on the right. The slots only replace label text; OnPreviewTimeout turns milliseconds
 * into seconds.
 */
#include "statusbar.h"

#include <QHBoxLayout>
#include <QPainter>

Statusbar::Statusbar(QWidget* parent)
    : QWidget(parent)
    , statusFormat(tr("<font color='%1'>%2</font>"))
    , slideInfoLabel("Slide 1 of 1")
    , statusInfoLabel("Idle")
{
    for (QLabel* label : {&slideInfoLabel, &statusInfoLabel}) {
        label->setMinimumHeight(18);
        label->setStyleSheet("QLabel { color : white; }");
    }
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&slideInfoLabel, 0, Qt::AlignLeft);
    layout->addWidget(&statusInfoLabel, 1, Qt::AlignRight);
}

void Statusbar::OnUpdateSlideInfo(QString text)
{
    slideInfoLabel.setText(text);
}

void Statusbar::OnUpdateStatusInfo(QString text)
{
    statusInfoLabel.setText(text);
}

void Statusbar::OnPreviewTimeout(int current, int duration)
{
    // Divided in floating point: 40 ms reads 0.04, not 0.00.
    const QString time = QString::number(current / 1000.0, 'f', 2) + " / "
                         + QString::number(duration / 1000.0, 'f', 2) + " sec";
    // Example: 1500 and 12000 ms read "1.50 / 12.00 sec", wrapped in a white font tag.
    statusInfoLabel.setText(statusFormat.arg("White", time));
}

void Statusbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::red);
}
