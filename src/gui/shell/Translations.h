#pragma once

class QCoreApplication;

namespace kelvo {

// Qt's own buttons and dialogs in Russian ("Да", "Нет", "Отмена"), from the
// translations installed with Qt. False when they are not installed; the
// program then works with Qt's English texts.
bool installQtTranslations(QCoreApplication &app);

} // namespace kelvo
