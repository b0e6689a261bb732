! Reads a transport linking file with the declared types of its records
! (character*16, logical*4, integer*4, real*8) and prints them for the
! layout test: header, sizes, file size, species, light species and whether
! the binary diffusion block equals its transpose.
program tranlink_reader
  implicit none
  character(len=256) :: path
  character(len=16) :: vers, prec
  logical(4) :: err, sym
  integer(4) :: z(5), kk, nl, nc, k, j
  integer(8) :: bytes
  real(8) :: patm
  real(8), allocatable :: par(:, :), cond(:, :), visc(:, :), diff(:, :, :), tdif(:, :, :)
  integer(4), allocatable :: geom(:), lite(:)

  call get_command_argument(1, path)
  open(38, file=trim(path), form='unformatted', status='old', access='sequential')
  read(38) vers, prec, err
  write(*, '(A,1X,A,1X,L1)') trim(vers), trim(prec), err
  read(38) z
  write(*, '(5(1X,I0))') z
  nc = z(3)
  kk = z(4)
  nl = z(5)
  allocate(par(6, kk), geom(kk), cond(nc, kk), visc(nc, kk), diff(nc, kk, kk), lite(nl), &
           tdif(nc, kk, nl))
  read(38) patm, (par(:, k), geom(k), k = 1, kk), cond, visc, diff, lite, tdif
  close(38)
  inquire(file=trim(path), size=bytes)
  write(*, '(A,1X,I0)') 'bytes', bytes
  write(*, '(A,1X,ES24.16)') 'patm', patm
  do k = 1, kk
    write(*, '(A,2(1X,I0),6(1X,ES24.16))') 'species', k, geom(k), par(:, k)
  end do
  write(*, '(A,*(1X,I0))') 'light', lite
  sym = .true.
  do k = 1, kk
    do j = 1, kk
      if (any(diff(:, j, k) /= diff(:, k, j))) sym = .false.
    end do
  end do
  write(*, '(A,1X,L1)') 'symmetric', sym
end program
