// Never built by default: tests/layering builds it to show that the build
// refuses a header of a library the target does not link. It links
// quivel_math alone, so the first include is found and the second is not.
#include "math/vector3.h"
#include "sim/soft_sphere.h"

int main() {
  return 0;
}
