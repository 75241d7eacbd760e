#!/bin/sh
# mpirun's launcher agent in place of ssh, for hosts that are network namespaces on this machine:
# `netns-agent.sh HOST COMMAND...` runs COMMAND (one shell line, as ssh runs it) in HOST's
# namespace, found in the map file $DRAWING_NETNS_HOSTS ("ADDRESS NAMESPACE" a line). A host that
# is not in the map is refused.
set -eu
host=$1
shift
namespace=$(awk -v host="$host" '$1 == host { print $2 }' "${DRAWING_NETNS_HOSTS:?no host map}")
if [ -z "$namespace" ]; then
  echo "netns-agent.sh: $host is none of the test's hosts" >&2
  exit 255
fi
exec ip netns exec "$namespace" sh -c "$*"
