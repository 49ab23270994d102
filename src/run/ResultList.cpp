/*
 * Builds a result list that holds only the header line.
 */
#include "run/ResultList.h"

namespace sorano {

ResultList NewResultList() {
  ResultList list;
  list.Add(ResultHeaderLine);
  return list;
}

}  // namespace sorano
