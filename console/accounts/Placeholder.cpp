// Replaced as the accounts library grows.
