#include "repodesk/window/selector_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>

namespace repodesk {

void widenListToLongestItem(QComboBox* box)
{
    QAbstractItemView* list = box->view();
    const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(list->sizeHintForColumn(0) + frame);
}

} // namespace repodesk
