// What the user asked standard error to show of a running command (--progress): the choice
// that both the progress display and the program's other lines follow.
#pragma once

enum class ProgressChoice { Auto, Plain, Json, None };
