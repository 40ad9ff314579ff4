// libftdi1 backend: being written.
