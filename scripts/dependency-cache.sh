# The cache folders that the dependency scripts build into, safe for builds side by side.
# Sourced by scripts/web-dependencies and scripts/windows-dependencies:
#   dependency_cache_lock CACHE     waits for, then holds (until the script ends, or
#                                   dependency_cache_unlock), CACHE's lock: one build at a time
#                                   looks for, starts or prunes folders there
#   dependency_cache_used PREFIX    marks a finished folder as used now
#   dependency_cache_prune CACHE    drops finished folders unused for 14 days, and unfinished ones
#                                   that no build holds (a build that died)
#   dependency_cache_claim PREFIX   holds PREFIX's own lock as well (a second build of the same
#                                   folder waits here, then finds it made)
#   dependency_cache_unlock         lets CACHE's lock go while this build makes its folder: a
#                                   build of another folder, or one that finds its folder made,
#                                   need not wait for it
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
    if [ -f "$folder/.complete" ] && [ -z "$(find "$folder/.complete" -mtime +14)" ]; then
      continue
    fi
    # An unfinished folder that a build holds is being made.
    if [ ! -f "$folder/.complete" ] && ! flock -n "$folder.lock" true 2>/dev/null; then
      continue
    fi
    rm -rf "$folder" "$folder.lock"
  done
}

dependency_cache_claim() {
  exec {dependency_cache_folder_fd}>"$1.lock"
  # Held by a build of the same folder: wait for it without holding up the others (the prune
  # leaves a held folder alone), then look again.
  if ! flock -n "$dependency_cache_folder_fd"; then
    flock -u "$dependency_cache_fd"
    flock "$dependency_cache_folder_fd"
    flock "$dependency_cache_fd"
  fi
}

dependency_cache_unlock() {
  flock -u "$dependency_cache_fd"
}
