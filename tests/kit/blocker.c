/* For the kit's own test (kit-test.sh), not part of the kit: run by
 * run-tests.cmd just before kit_sample, it puts a file where kit_sample's
 * scratch directory would be made (beside its own), so that the runner
 * cannot enter that directory. */
#include <stdio.h>

int main(void) {
  FILE *f = fopen("..\\kit_sample", "w");
  if (!f) return 2;
  fclose(f);
  return 0;
}
