// quivel-studio for the page: the studio on quivel's shell, its
// instruments in the page. The page gives it no command line.
#include "studio/web/page_studio.h"

int main() {
  return runPageStudio();
}
