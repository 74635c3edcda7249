// The columns of Qt's own file dialog wide enough for what they show: the name takes the room
// left, the size, type and date of change as much as their texts need, so that no date is cut
// to "20 Dec...:30".
#pragma once

class QFileDialog;

namespace veritan {

void widenFileDialogColumns(QFileDialog& dialog);

} // namespace veritan
