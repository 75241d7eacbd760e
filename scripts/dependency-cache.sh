# The cache folders that the dependency scripts build into, safe for builds side by side.
# Sourced by scripts/web-dependencies and scripts/windows-dependencies:
#   dependency_cache_lock CACHE     waits for, then holds until the script ends, CACHE's lock:
#                                   one build at a time makes or prunes folders there
#   dependency_cache_used PREFIX    marks a finished folder as used now
#   dependency_cache_prune CACHE    drops finished folders unused for 14 days, and unfinished ones
#                                   (a build that died; none runs while the lock is held)
# A folder that another build may be compiling against is never removed: each use marks it, and
# only folders nobody has used for two weeks go.
dependency_cache_lock() {
  exec {dependency_cache_fd}>"$1/.lock"
  flock "$dependency_cache_fd"
}

dependency_cache_used() {
  touch "$1/.complete"
}

dependency_cache_prune() {
  local folder
  for folder in "$1"/*/; do
    folder=${folder%/}
    case ${folder##*/} in apt | work*) continue ;; esac
    if [ ! -f "$folder/.complete" ] || [ -n "$(find "$folder/.complete" -mtime +14)" ]; then
      rm -rf "$folder"
    fi
  done
}
