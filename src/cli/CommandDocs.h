// pwbook's manual page and bash completion, made from its command table so
// they name exactly the commands and options the parser takes.
#pragma once

#include <QString>

namespace pw::cli {

QString ManPage();  // roff, for man(1)
QString BashCompletion();  // a script for bash-completion's folder

}  // namespace pw::cli
